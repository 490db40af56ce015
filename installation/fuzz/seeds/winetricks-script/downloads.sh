w_metadata mytrick dlls \
    title="Mine"

load_mytrick()
{
#w_download http://commented.example.org/a.exe 00
    w_download \
	"$WINETRICKS_SOURCEFORGE/p/f.zip"   abc 	 named.zip
    w_download_to other http://to.example.org/t.exe
    w_download 'http://example.org/q.exe'
    w_download ${W_URL}/x.exe 11
    w_download http://after.example.org/never.exe
}

helper_mine()
{
    w_download_to shared https://example.org/files/d.exe
}

w_metadata byhand apps \
    title="h"

load_byhand()
{
    w_download_manual https://vendor.example.org/get hand.zip 00
    w_call mytrick
}
winetricks_stats_save()
{
    w_download https://example.org/files/never.exe
}
