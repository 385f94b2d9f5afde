[Show]
SoundFilename=..\..\..\Sounds\Recorded\me.wav
