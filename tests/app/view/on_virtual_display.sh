#!/bin/sh
# Runs a test program on a virtual X display of its own (1280 x 1024, 24-bit colour); listing
# its tests needs no display. The search for a free display starts at a number taken from
# this process's id, so that tests started side by side seldom try the same one.
for argument in "$@"; do
    if [ "$argument" = "--gtest_list_tests" ]; then
        exec "$@"
    fi
done
exec xvfb-run -a -n $(($$ % 1000 + 100)) -s '-screen 0 1280x1024x24' "$@"
