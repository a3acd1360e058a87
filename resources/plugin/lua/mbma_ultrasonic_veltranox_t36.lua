-- Reader of one VELTRANOX T36 meter: flow velocity, speed of sound and the
-- meter status from its holding registers, as floats in register order.

local FIRST_REGISTER = 1000
local REGISTER_COUNT = 6

function read_meter(meter)
	zem.modbus_begin_packet(meter.modbus_id)
	zem.modbus_read_request(zem.MB_READ_HOLDING_REGS, FIRST_REGISTER, REGISTER_COUNT, zem.TP_FLOAT, zem.ORDER_1234)
	if (zem.modbus_dispatch() ~= zem.CONTROL_OK) then
		return false
	end
	zem.ids_begin(meter.stream)
	local velocity = zem.ids_get(0)
	local sound = zem.ids_get(1)
	local status = zem.ids_get(2)
	zem.ids_set(0, velocity)
	zem.ids_set(1, sound)
	zem.ids_set(2, status)
	zem.ids_end()
	return true
end
