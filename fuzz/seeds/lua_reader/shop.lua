goodsnum = 2
goodsinfo001 = { id = 1, name = "¿Æ∞»", type = 3, pricetype = 1, price = 100, discount = 90,
  propid = 200, cover = "horn.png" }
goodsinfo002 = { id = 2, name = "–“‘À»Ø", type = 1, price = 5, discount = 100, propid = 201,
  cover = "ticket.png" }
