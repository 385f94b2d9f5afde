name = Barn doors close
kind = barn
direction = horizontal-in
frames = 20
