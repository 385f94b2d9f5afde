name = Blinds down
kind = blinds
direction = vertical
frames = 16
band = 32
