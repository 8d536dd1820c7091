-- the lucky wheel
awardnum = 3
for i = 1, awardnum do
  _G[string.format("awardinfo%02d", i)] = { id = i, angle = (i - 1) * 120, name = "奖品" .. i,
    dsp = "恭喜获得奖品" .. i }
end
