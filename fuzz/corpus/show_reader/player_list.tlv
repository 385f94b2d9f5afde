[File ID]
Version=1.1

[Object 0]
Type=2

[Tellarion files]
Filename=Player.dll
[System files]
Filename=kernel.dll
