[Show]
Filename=C:\NORV\CONTENT\..\..\WINDOWS\X
Filename=..\..\..\..\..\..\x
SoundFilename=\\server\share\NORV\CONTENT\y.wav
