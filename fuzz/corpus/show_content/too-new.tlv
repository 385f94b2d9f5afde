[Show]
Filename=a.pic
Version=2
Filename=b.pic
