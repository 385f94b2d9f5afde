[File ID]
Version=9.1
Type=Other

[Object 0]
Dur=1
