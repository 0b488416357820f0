# build/bench/removal.png: removal time against file count, from removal.dat
# (written by bench/report.py: files, then the medians in seconds of the
# uninstaller's removal code, of cmd /c rmdir /s /q and of rm -rf, then the
# floor of Win32 calls). Run from build/bench.
set terminal pngcairo size 900,600 font "DejaVu Sans,11"
set output "removal.png"
set title "Removal of a product data folder (medians; tree on a RAM drive, one CPU)"
set xlabel "files in the data folder"
set ylabel "seconds"
set logscale xy
set format x "%.0f"
set grid xtics ytics mxtics mytics lc rgb "#dddddd"
set key top left box opaque
set xrange [1000:200000]
plot "removal.dat" using 1:2 with linespoints lw 2 pt 7 lc rgb "#1f77b4" title "WKUNINSTALL removal code (RemoveDataFolders)", \
     "removal.dat" using 1:3 with linespoints lw 2 pt 5 lc rgb "#d62728" title "Wine cmd /c rmdir /s /q", \
     "removal.dat" using 1:4 with linespoints lw 2 pt 9 lc rgb "#2ca02c" title "native rm -rf", \
     "removal.dat" using 1:5 with linespoints lw 1 dt 2 pt 6 lc rgb "#7f7f7f" title "floor: the least Win32 calls (known list)"
