[File ID]
Type=Tellarion
Version=1.1
Date=2026/12/15

[Show Object]
Loop=true
SoundFilename=bg.wav
Volume=0.500000

[Object 0]
Filename=Pics\a.jpg
Type=2
Volume=0.500000

[Object 1]
AuxSource2=x
BackgroundColor3=-4
Filename=..\..\b.dve
Type=5
Volume=0.500000
