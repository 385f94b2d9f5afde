name = Slide apart
kind = slide
direction = horizontal
frames = 20
