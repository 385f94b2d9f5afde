name = Dissolve
kind = dissolve
frames = 16
band = 2
