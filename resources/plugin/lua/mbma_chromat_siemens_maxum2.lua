-- Siemens Maxum II chromatograph master. The first line of the script gives
-- NUM_STREAMS; GC_STREAMn names the chromatograph stream (1 to 9, 0 none)
-- whose analysis goes to unit stream n. Settings that are not set keep the
-- defaults below.

local function setting(value, default)
	if (type(value) == "number") then
		return value
	end
	return default
end

local gc_streams = { GC_STREAM1, GC_STREAM2, GC_STREAM3, GC_STREAM4, GC_STREAM5, GC_STREAM6, GC_STREAM7, GC_STREAM8 }
local streams = setting(NUM_STREAMS, 0)
local first_register = 5001
local register_count = 20
local use_status = setting(USE_GC_STATUS, 1) ~= 0
local use_stream = setting(USE_GC_STREAM, 1) ~= 0

-- Optional settings that only a stored setup carries.
local split_code = nil
if (SPLIT_CODE ~= nil) then
	split_code = tonumber(SPLIT_CODE)
end

function init()
	zem.modbus_timeout(setting(TIMEOUT, 2000))
	zem.modbus_retries(setting(RETRIES, 3))
end

local function read_analysis(gc_stream)
	zem.modbus_begin_packet(setting(CHROMAT_ID, 1))
	zem.modbus_read_request(zem.MB_READ_HOLDING_REGS, first_register + 100 * (gc_stream - 1), register_count,
		zem.TP_FLOAT, zem.ORDER_1234)
	return zem.modbus_dispatch() == zem.CONTROL_OK
end

local function hand_over(stream, gc_stream)
	zem.ids_begin(stream - 1)
	for i = 0, register_count - 1 do
		zem.ids_set(i, zem.ids_get(i))
	end
	if (use_stream) then
		zem.ids_set(register_count, gc_stream)
	end
	if (split_code ~= nil) then
		zem.ids_set(register_count + 1, split_code)
	end
	zem.ids_end()
end

function run()
	local delay = setting(INTERPACKET_DELAY, 100)
	zem.sleep(1000 * setting(CHROMAT_DELAY, 0))
	while (not zem.aborted()) do
		for stream = 1, streams do
			local gc_stream = setting(gc_streams[stream], 1)
			if (gc_stream > 0 and read_analysis(gc_stream)) then
				if (use_status) then
					zem.ids_get(register_count)
				end
				hand_over(stream, gc_stream)
			end
			zem.sleep(delay)
		end
		zem.time_wait(setting(CHROMAT_TIME, 0))
	end
end
