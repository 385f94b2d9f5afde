name = Blinds through white
kind = blinds
direction = vertical
frames = 24
band = 32
through = colour 255 255 255
