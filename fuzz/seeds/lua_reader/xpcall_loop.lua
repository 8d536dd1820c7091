version = "1.0"
classnum = 1
xpcall(function() while true do end end, function() while true do end end)
