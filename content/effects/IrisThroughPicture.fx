name = Diamond iris through a picture
kind = iris-diamond
direction = out
frames = 30
through = aux
