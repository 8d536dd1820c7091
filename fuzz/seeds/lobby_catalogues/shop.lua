goodsnum = 2
goodsinfo001 = { id = 1, name = "g", type = 3, pricetype = 2, price = 5, discount = 90, propid = 22, cover = "22.png" }
goodsinfo002 = { id = 2 }
