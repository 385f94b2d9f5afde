// The medium's "Cursor" server, which the installer registers at its start beside the controls'
// and the picture library's servers. It serves no class: its registration only has to succeed.
