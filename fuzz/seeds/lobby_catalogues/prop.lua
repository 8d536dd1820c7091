propnum = 2
propinfo01 = { id = 21, type = 2, name = "a", use = "b", dsp = "c" }
propinfo02 = { id = 21 }
