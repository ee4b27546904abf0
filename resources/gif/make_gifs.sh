#!/bin/sh
# Rebuilds the two animated images of the bundle with FFmpeg: "Splash" (the launch animation) and
# "Loader" (the player's spinner). Small on purpose; run from this folder.
set -e
ffmpeg -loglevel error -y -f lavfi -i "color=c=0x7C4DFF:s=96x96:r=10:d=0.8,format=rgb24,drawbox=x='8*t*10':y=36:w=24:h=24:color=white:t=fill" \
  -vf "split[a][b];[a]palettegen=max_colors=16[p];[b][p]paletteuse" -loop 0 Splash.gif
ffmpeg -loglevel error -y -f lavfi -i "color=c=white:s=32x32:r=12.5:d=0.64,format=rgb24,drawbox=x=4:y=4:w=24:h=24:color=0x7C4DFF@0.3:t=2,drawbox=x='4+2.5*mod(floor(t*12.5)\,8)':y=4:w=6:h=6:color=0x7C4DFF:t=fill" \
  -vf "split[a][b];[a]palettegen=max_colors=8[p];[b][p]paletteuse" -loop 0 Loader.gif
