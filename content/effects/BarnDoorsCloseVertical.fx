name = Barn doors close up and down
kind = barn
direction = vertical-in
frames = 20
