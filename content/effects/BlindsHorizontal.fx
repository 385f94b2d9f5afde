name = Blinds across
kind = blinds
direction = horizontal
frames = 16
band = 24
