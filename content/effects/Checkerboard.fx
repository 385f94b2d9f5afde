name = Checkerboard
kind = checker
frames = 20
band = 40
