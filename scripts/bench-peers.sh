#!/usr/bin/env bash
# Extracts the same archives with vaultpeek-cli and with unzip, bsdtar and 7z, whole process,
# medians of paired runs, and prints the ratios; verifies two of them beside unzip -t; mounts a
# VPK of a million members; converts large pictures to Targa beside Pillow; builds the
# thumbnails of a folder of large pictures beside a Pillow loop and ImageMagick's mogrify;
# exports a large model to glTF beside Assimp.
#   scripts/bench-peers.sh [ROUNDS]     (inputs and outputs in build/release/bench-peers)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
VAULTPEEK_PACKAGES="unzip libarchive-tools p7zip-full python3 python3-pil time imagemagick assimp-utils" install_packages

rounds="${1:-5}"
cli="$PWD/build/release/cli/vaultpeek-cli"
model_writer="$PWD/build/release/bench/bench-large-model"
if [ ! -x "$cli" ] || [ ! -x "$model_writer" ]; then
    cmake --preset release
    cmake --build --preset release --target vaultpeek-cli bench-large-model
fi
work="$PWD/build/release/bench-peers"
mkdir -p "$work"

# Debian's Python, which has Pillow, whatever else is first on the path.
/usr/bin/python3 - "$work" "$cli" "$rounds" "$model_writer" <<'PYTHON'
import math, os, random, statistics, struct, subprocess, sys, time, zipfile

work, cli, rounds, model_writer = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
inputs = os.path.join(work, "inputs")
out = os.path.join(work, "out")
os.makedirs(inputs, exist_ok=True)

# Inputs, written once and kept: text that deflates to a third, pixel rows that deflate to
# about half, and bytes that do not deflate, which are stored, as game archives hold them.
WORDS = ("brick wall texture map model light room floor door stone metal wood glass water "
         "shadow normal diffuse specular vertex bone frame sound music level script entity").split()

def prose(rng, size):
    words, length = [], 0
    while length < size:
        words.append(WORDS[rng.randrange(len(WORDS))])
        length += len(words[-1]) + 1
    return (" ".join(words) + "\n").encode()[:size]

def pixels(rng, size):
    row, data = bytearray(rng.randbytes(256)), bytearray()
    while len(data) < size:
        for i in range(0, 256, 8):
            row[i] = (row[i] + rng.randrange(-3, 4)) & 0xFF
        data += row
    return bytes(data[:size])

def content(rng, kind, size):
    if kind in (0, 1):
        return prose(rng, size), zipfile.ZIP_DEFLATED
    if kind == 2:
        return pixels(rng, size), zipfile.ZIP_DEFLATED
    return rng.randbytes(size), zipfile.ZIP_STORED

def log_uniform(rng, low, high):
    return int(math.exp(rng.uniform(math.log(low), math.log(high))))

def write_zip(name, members):
    path = os.path.join(inputs, name)
    if os.path.exists(path):
        return path
    with zipfile.ZipFile(path + ".part", "w") as archive:
        for member, data, method in members:
            archive.writestr(zipfile.ZipInfo(member, (2020, 1, 1, 0, 0, 0)), data, compress_type=method)
    os.replace(path + ".part", path)
    return path

def mixed():
    rng = random.Random(1)
    for i in range(15000):
        size = 2 << 20 if i % 1000 == 999 else log_uniform(rng, 128, 360 << 10)
        data, method = content(rng, i % 4, size)
        extension = ("txt", "cfg", "tga", "ogg")[i % 4]
        yield "set%02d/group%02d/item%05d.%s" % (i % 40, i // 40 % 8, i, extension), data, method

def small(folders, count):
    rng = random.Random(2)
    for i in range(count):
        data, method = content(rng, i % 3, log_uniform(rng, 64, 4096))
        folder = "folder%04d/" % (i % folders) if folders > 1 else ""
        yield "%smember%06d.txt" % (folder, i), data, method

def write_million_vpk():
    path = os.path.join(inputs, "million.vpk")
    if not os.path.exists(path):
        data = b"member bytes\n"
        records = bytearray()
        for i in range(1000000):
            name = ("models/set%03d/props/Prop_%06d.mdl" % (i % 1000, i)).encode()
            records += struct.pack("<I", len(name)) + name + struct.pack("<II", 0, len(data))
        with open(path + ".part", "wb") as vpk:
            vpk.write(data + records + struct.pack("<IIB", 1000000, len(data), 0))
        os.replace(path + ".part", path)
    return path

print("Writing the inputs (once) in", inputs, flush=True)
archives = [
    ("mixed", "15 000 mixed members", write_zip("mixed.zip", mixed()), "unzip", 0.8),
    ("small", "100 000 small members in 1 000 folders", write_zip("small.zip", small(1000, 100000)), "unzip", 0.8),
    ("flat", "16 000 members in one folder", write_zip("flat.zip", small(1, 16000)), "python", 1.0),
]
million = write_million_vpk()

FLOOR = """import os, sys, zipfile
archive, out = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(archive) as z:
    for info in z.infolist():
        with open(os.path.join(out, info.filename), "wb") as f:
            f.write(z.read(info))
"""

def which(tool):
    return any(os.access(os.path.join(d, tool), os.X_OK) for d in os.environ["PATH"].split(os.pathsep))

def commands(archive, floor):
    tools = [("vaultpeek", [cli, "extract", archive, "-o", out])]
    if which("unzip"):
        tools.append(("unzip", ["unzip", "-q", archive, "-d", out]))
    if which("bsdtar"):
        tools.append(("bsdtar", ["bsdtar", "-xf", archive, "-C", out]))
    if which("7z"):
        tools.append(("7z", ["7z", "x", "-y", "-bd", "-bso0", "-o" + out, archive]))
    if floor:
        tools.append(("python", [sys.executable, "-c", FLOOR, archive, out]))
    return tools

def run(command, env=None):
    """Seconds, peak memory (MiB) and cores busy (CPU time over wall time) of one whole
    process. GNU time starts it and tells its peak, which a child of this large process would
    count from this one's."""
    peak = os.path.join(work, "peak")
    start = time.perf_counter()
    status = subprocess.run(["/usr/bin/time", "-f", "%M %U %S", "-o", peak] + command, env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    seconds = time.perf_counter() - start
    if status != 0:
        sys.exit("failed: " + " ".join(command))
    with open(peak) as text:
        kib, user, system = text.read().split()[-3:]
    run.cores = (float(user) + float(system)) / seconds
    return seconds, int(kib) / 1024

def fresh_output():
    subprocess.run(["rm", "-rf", out], check=True)
    os.makedirs(out)
    os.sync()

def paired(tools, prepare, env=None):
    """Medians of wall time, the peak memory and the median cores busy of each tool, every tool
    once a round in an order that turns each round."""
    times = {name: [] for name, _ in tools}
    memory = {name: 0.0 for name, _ in tools}
    cores = {name: [] for name, _ in tools}
    for round in range(rounds):
        for name, command in tools[round % len(tools):] + tools[:round % len(tools)]:
            prepare()
            seconds, peak = run(command, env)
            times[name].append(seconds)
            memory[name] = max(memory[name], peak)
            cores[name].append(run.cores)
    return ({name: statistics.median(times[name]) for name in times}, memory,
            {name: statistics.median(cores[name]) for name in cores})

print("%d rounds, medians, on %d cores (%s)\n" % (rounds, os.cpu_count(), os.uname().machine))
print("%-44s %-10s %9s %9s %15s" % ("extract", "tool", "seconds", "MiB", "vaultpeek/tool"))
for key, what, archive, peer, goal in archives:
    tools = commands(archive, peer == "python")
    times, memory, _ = paired(tools, fresh_output)
    ours = times["vaultpeek"]
    size = "%s (%d MB)" % (os.path.basename(archive), os.path.getsize(archive) // 1000000)
    for name, _ in tools:
        ratio = "" if name == "vaultpeek" else "%.2fx" % (ours / times[name])
        print("%-44s %-10s %9.2f %9.0f %15s" % (size if name == "vaultpeek" else "", name, times[name], memory[name],
                                                ratio))
    if peer in times:
        ratio = ours / times[peer]
        verdict = "met" if ratio <= goal else "MISSED"
        print("%-44s %s: vaultpeek at %.2fx %s, goal %.1fx: %s\n" % ("", what, ratio, peer, goal, verdict))

# verify reads every member as unzip -t tests it: inflated and checked against its CRC-32.
print("%-44s %-10s %9s %9s %15s" % ("verify", "tool", "seconds", "MB/s", "vaultpeek/tool"))
for key, what, archive, peer, goal in archives[:2]:
    tools = [("vaultpeek", [cli, "verify", archive]), ("unzip -t", ["unzip", "-tq", archive])]
    times = {name: [] for name, _ in tools}
    for round in range(rounds):
        for name, command in tools[round % 2:] + tools[:round % 2]:
            times[name].append(run(command)[0])
    megabytes = os.path.getsize(archive) / 1000000
    for name, _ in tools:
        median = statistics.median(times[name])
        ratio = "" if name == "vaultpeek" else "%.2fx" % (statistics.median(times["vaultpeek"]) / median)
        print("%-44s %-10s %9.2f %9.0f %15s" % (os.path.basename(archive) if name == "vaultpeek" else "", name, median,
                                                megabytes / median, ratio))
    ratio = statistics.median(times["vaultpeek"]) / statistics.median(times["unzip -t"])
    print("%-44s %s: vaultpeek at %.2fx unzip -t, goal 1x: %s\n" % ("", what, ratio, "met" if ratio <= 1 else "MISSED"))

member = million + "/models/set007/props/prop_000007.mdl"
times, peak = [], 0.0
for _ in range(rounds):
    seconds, memory = run([cli, "cat", member])
    times.append(seconds)
    peak = max(peak, memory)
median = statistics.median(times)
verdict = "met" if median < 0.4 and peak < 100 else "MISSED"
print("cat of one member of a VPK of 1 000 000 members: %.2f s, %.0f MiB (goal under 0.4 s and 100 MB): %s\n"
      % (median, peak, verdict))

# Pictures of 4096 x 4096 pixels, noise over gradients, converted to Targa.
PILLOW = "import sys\nfrom PIL import Image\nImage.open(sys.argv[1]).save(sys.argv[2])\n"
picture = os.path.join(inputs, "picture")
if not os.path.exists(picture + ".jpg"):
    subprocess.run([sys.executable, "-c", """import sys
from PIL import Image
noise = Image.effect_noise((4096, 4096), 64)
picture = Image.merge("RGB", (noise, Image.linear_gradient("L").resize((4096, 4096)), noise.rotate(90)))
picture.save(sys.argv[1] + ".png")
picture.save(sys.argv[1] + ".jpg", quality=90)
""", picture], check=True)
print("%-44s %-10s %9s %9s %15s" % ("convert to Targa", "tool", "seconds", "MiB", "vaultpeek/tool"))
for kind in ("png", "jpg"):
    source = picture + "." + kind
    tools = [("vaultpeek", [cli, "convert", source, "-o", out, "--to", "tga"]),
             ("pillow", [sys.executable, "-c", PILLOW, source, os.path.join(out, "picture.tga")])]
    times, memory, _ = paired(tools, fresh_output)
    for name, _ in tools:
        print("%-44s %-10s %9.2f %9.0f %15s" % ("4096 x 4096 " + kind.upper() if name == "vaultpeek" else "", name,
                                                times[name], memory[name],
                                                "" if name == "vaultpeek" else "%.2fx, %.2fx MiB" % (
                                                    times["vaultpeek"] / times[name], memory["vaultpeek"] / memory[name])))
    ratio = times["vaultpeek"] / times["pillow"]
    peak = memory["vaultpeek"] / memory["pillow"]
    goal = 0.9 if kind == "png" else math.inf
    verdict = "met" if ratio <= goal and peak <= 1 else "MISSED"
    print("%-44s at %.2fx Pillow's time and %.2fx its peak memory, goal %s1x memory: %s"
          % ("", ratio, peak, "0.9x time, " if kind == "png" else "", verdict))

# 240 PNG, JPEG and Targa pictures of 1024 to 2048 pixels a side, noise over gradients, and
# their 64 x 64 thumbnails: vaultpeek-cli thumbs, a Pillow loop and ImageMagick's mogrify.
pictures = os.path.join(inputs, "pictures")
if not os.path.exists(pictures):
    subprocess.run([sys.executable, "-c", """import os, random, sys
from PIL import Image
folder = sys.argv[1] + ".part"
os.makedirs(folder, exist_ok=True)
rng = random.Random(3)
for i in range(240):
    side = rng.choice((1024, 1536, 2048))
    other = rng.choice((side, side // 2, side * 3 // 4))
    w, h = (side, other) if i % 2 else (other, side)
    noise = Image.effect_noise((w, h), 24)
    gradient = Image.linear_gradient("L").resize((w, h))
    picture = Image.merge("RGB", (noise, gradient, gradient.rotate(90).resize((w, h))))
    kind = ("png", "jpg", "tga")[i % 3]
    picture.save(os.path.join(folder, "picture%03d.%s" % (i, kind)), **({"quality": 90} if kind == "jpg" else {}))
os.rename(folder, sys.argv[1])
""", pictures], check=True)
PILLOW_THUMBNAILS = """import os, sys
from PIL import Image
folder, out = sys.argv[1], sys.argv[2]
for name in sorted(os.listdir(folder)):
    with Image.open(os.path.join(folder, name)) as picture:
        picture.thumbnail((64, 64))
        picture.convert("RGB").save(os.path.join(out, os.path.splitext(name)[0] + ".png"))
"""
cache = os.path.join(work, "cache")
thumbs_env = dict(os.environ, XDG_CACHE_HOME=cache)
names = sorted(os.path.join(pictures, name) for name in os.listdir(pictures))
tools = [("vaultpeek", [cli, "thumbs", pictures]),
         ("pillow", [sys.executable, "-c", PILLOW_THUMBNAILS, pictures, out]),
         ("mogrify", ["mogrify", "-path", out, "-thumbnail", "64x64"] + names)]
def fresh_thumbnails():
    subprocess.run(["rm", "-rf", cache], check=True)
    fresh_output()
times, memory, cores = paired(tools, fresh_thumbnails, thumbs_env)
print("\n%-44s %-10s %9s %9s %6s %15s" % ("thumbnails", "tool", "seconds", "MiB", "cores", "vaultpeek/tool"))
for name, _ in tools:
    print("%-44s %-10s %9.2f %9.0f %6.1f %15s" % ("240 pictures of 1024-2048 pixels" if name == "vaultpeek" else "", name,
                                                 times[name], memory[name], cores[name],
                                                 "" if name == "vaultpeek" else "%.2fx" % (times["vaultpeek"] / times[name])))
ratio = times["vaultpeek"] / times["pillow"]
met = ratio <= 0.25 and cores["vaultpeek"] >= 3 and memory["vaultpeek"] <= memory["pillow"]
print("%-44s vaultpeek at %.2fx Pillow's time, %.1f cores, %.2fx its memory; goal 0.25x, 3 cores, 1x: %s\n"
      % ("", ratio, cores["vaultpeek"], memory["vaultpeek"] / memory["pillow"], "met" if met else "MISSED"))

# A Doom 3 model of 160 000 vertices and 159 201 triangles, written by the fixture writer,
# exported to binary glTF by vaultpeek-cli and by Assimp; the triangles of each .glb are
# counted by Assimp.
model = os.path.join(inputs, "large.md5mesh")
if not os.path.exists(model):
    subprocess.run([model_writer, model], check=True)
tools = [("vaultpeek", [cli, "convert", model, "-o", out, "--to", "gltf"]),
         ("assimp", ["assimp", "export", model, os.path.join(out, "assimp.glb")])]
times, memory, cores = paired(tools, fresh_output)
def triangles(glb):
    listing = subprocess.run(["assimp", "info", glb], capture_output=True, text=True).stdout
    return sum(int(line.split()[-1]) for line in listing.splitlines() if line.startswith("Faces:"))
fresh_output()
for _, command in tools:
    subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
ours, theirs = triangles(os.path.join(out, "large.glb")), triangles(os.path.join(out, "assimp.glb"))
print("%-44s %-10s %9s %9s %15s" % ("export to glTF", "tool", "seconds", "MiB", "vaultpeek/tool"))
for name, _ in tools:
    print("%-44s %-10s %9.2f %9.0f %15s" % ("md5mesh of 160 000 vertices" if name == "vaultpeek" else "", name,
                                           times[name], memory[name],
                                           "" if name == "vaultpeek" else "%.2fx" % (times["vaultpeek"] / times[name])))
ratio = times["vaultpeek"] / times["assimp"]
verdict = "met" if ratio <= 1 and ours == theirs else "MISSED"
print("%-44s vaultpeek at %.2fx Assimp, %d of Assimp's %d triangles; goal at most 1x, every triangle: %s"
      % ("", ratio, ours, theirs, verdict))
subprocess.run(["rm", "-rf", out, cache], check=True)
PYTHON
