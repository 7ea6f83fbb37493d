# The PavokeUpdate program (written with the entry).
