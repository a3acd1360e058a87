-- General master for ultrasonic gas meters: every meter listed in
-- streams_used is polled in turn by the meter's own read_meter().
-- TIMEOUT, RETRIES and INTERPACKET_DELAY come from the master's settings
-- when they are set; otherwise the defaults below hold.

streams_used = {}

local function setting(value, default)
	if (type(value) == "number") then
		return value
	end
	return default
end

function init()
	zem.modbus_timeout(setting(TIMEOUT, 2000))
	zem.modbus_retries(setting(RETRIES, 3))
end

function run()
	local delay = setting(INTERPACKET_DELAY, 100)
	while (not zem.aborted()) do
		for _, meter in ipairs(streams_used) do
			if (read_meter) then
				read_meter(meter)
			end
			zem.sleep(delay)
		end
	end
end
