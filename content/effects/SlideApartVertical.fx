name = Slide apart up and down
kind = slide
direction = vertical
frames = 20
