#!/usr/bin/lua
setmetatable(_G, { __index = function(t, k) while true do end end })
local co = coroutine.create(function() while true do coroutine.yield() end end)
coroutine.resume(co)
t = setmetatable({}, { __index = function() return 1 end })
s = string.rep("ab", 1000) .. tostring(1e300) .. string.format("%5.2f", 3.14159)
pcall(function() while true do end end)
