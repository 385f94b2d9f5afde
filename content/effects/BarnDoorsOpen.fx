name = Barn doors open
kind = barn
direction = horizontal-out
frames = 20
