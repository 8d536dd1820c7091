awardnum = 2147483647
awardinfo01 = {id = 1}
