name = Barn doors open up and down
kind = barn
direction = vertical-out
frames = 20
