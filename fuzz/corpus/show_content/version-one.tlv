[Show]
Version=1
Filename=trip.tlv
Filename=\Norv\Content\b.pic
Filename=D:\Norv\Content\c.pic
