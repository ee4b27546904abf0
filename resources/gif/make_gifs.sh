#!/bin/sh
# Rebuilds the two animated images of the bundle with FFmpeg: "Splash" (the launch animation, a
# white dot circling a ring on the accent colour) and "Loader" (the player's spinner, an accent dot
# circling a pale ring on a transparent ground, so it reads on the dark player and on white pages).
# Each frame is drawn from its time T by geq, so every frame differs. Small on purpose; run from
# this folder.
set -e
# Splash: 96 × 96, 8 frames at 10 per second.
dot='lt(hypot(X-48-26*cos(2*PI*T/0.8)\,Y-48-26*sin(2*PI*T/0.8))\,11)'
ring='lt(abs(hypot(X-48\,Y-48)-26)\,2)'
ffmpeg -loglevel error -y -f lavfi \
  -i "color=c=black:s=96x96:r=10:d=0.8,format=gbrp,geq=r='if($dot\,255\,if($ring\,176\,124))':g='if($dot\,255\,if($ring\,148\,77))':b='255'" \
  -vf "split[a][b];[a]palettegen=max_colors=16[p];[b][p]paletteuse" -loop 0 Splash.gif
# Loader: 32 × 32, 8 frames at 12.5 per second.
dot='lt(hypot(X-16-10*cos(2*PI*T/0.64)\,Y-16-10*sin(2*PI*T/0.64))\,4.5)'
ring='lt(abs(hypot(X-16\,Y-16)-10)\,1.5)'
ffmpeg -loglevel error -y -f lavfi \
  -i "color=c=black:s=32x32:r=12.5:d=0.64,format=gbrap,geq=r='if($dot\,124\,190)':g='if($dot\,77\,170)':b='255':a='if($dot+$ring\,255\,0)'" \
  -vf "split[a][b];[a]palettegen=max_colors=8:reserve_transparent=1[p];[b][p]paletteuse=alpha_threshold=128" \
  -loop 0 Loader.gif
