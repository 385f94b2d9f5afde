[Show]
Version=1.5
[Item1]
Filename=..\..\..\Pictures\sea.pic
SoundFilename=..\..\..\Sounds\surf.wav
[Item2]
Filename=.\local.pic
