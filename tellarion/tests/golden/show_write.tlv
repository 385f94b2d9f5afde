[File ID]
Type=Tellarion
Version=1.1
Date=DATE

[Show Object]
Loop=true
SoundFilename=bg.wav
Type=1
Volume=0.500000

[Object 0]
BackgroundColor2=-3
Duration=4.000000
DurationEnable=false
Filename=Pics\a.jpg
Type=2
Volume=0.500000

[Object 1]
Filename=..\..\Pics\b.jpg
SoundFilename=D:\c.wav
Type=2
Volume=0.500000
X=0.125000

[Object 2]
AuxSource2=aux two
BackgroundColor=16744448
Direction=1
Filename=
Speed=3.125000
Type=5
Volume=0.500000
