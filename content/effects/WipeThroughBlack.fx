name = Wipe through black
kind = wipe
direction = right
frames = 30
through = colour 0 0 0
