name = Barn doors through a picture
kind = barn
direction = horizontal-out
frames = 24
through = aux
