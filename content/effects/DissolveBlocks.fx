name = Dissolve in blocks
kind = dissolve
frames = 16
band = 20
