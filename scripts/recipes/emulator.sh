# shellcheck shell=bash disable=SC2154
# A Wine loader for kernels that do not run i386 programs. Wine starts every process through the "wine-preloader"
# beside its loader, so QEMU takes that place. It comes from the backports: the release's own cannot run threads.
private_apt download qemu-user/bookworm-backports
dpkg -x qemu-user_*.deb .
install -D usr/bin/qemu-i386 "$prefix/lib/wine/wine-preloader"
cp /usr/lib/wine/{wine,wineserver} "$prefix/lib/wine"
ln -s /usr/lib/i386-linux-gnu "$prefix/lib"
ln -s /usr/share "$prefix"
