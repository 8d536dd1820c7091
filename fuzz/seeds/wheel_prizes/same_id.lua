awardnum = 2
awardinfo01 = {id = 11, angle = 0, name = "a", dsp = "b"}
awardinfo02 = {id = 11, angle = 45}
