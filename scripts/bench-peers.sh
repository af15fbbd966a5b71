#!/usr/bin/env bash
# Extracts the same archives with vaultpeek-cli and with unzip, bsdtar and 7z, whole process,
# medians of paired runs, and prints the ratios; verifies two of them beside unzip -t; mounts a VPK of a million members; converts
# large pictures to Targa beside Pillow.
#   scripts/bench-peers.sh [ROUNDS]     (inputs and outputs in build/release/bench-peers)
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
VAULTPEEK_PACKAGES="unzip libarchive-tools p7zip-full python3 python3-pil time" install_packages

rounds="${1:-5}"
cli="$PWD/build/release/cli/vaultpeek-cli"
if [ ! -x "$cli" ]; then
    cmake --preset release
    cmake --build --preset release --target vaultpeek-cli
fi
work="$PWD/build/release/bench-peers"
mkdir -p "$work"

# Debian's Python, which has Pillow, whatever else is first on the path.
/usr/bin/python3 - "$work" "$cli" "$rounds" <<'PYTHON'
import math, os, random, statistics, struct, subprocess, sys, time, zipfile

work, cli, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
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
    ("flat", "16 000 members in one folder", write_zip("flat.zip", small(1, 16000)), "python", 1.5),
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

def run(command):
    """Seconds and peak memory (MiB) of one whole process. GNU time starts it and tells its
    peak, which a child of this large process would count from this one's."""
    peak = os.path.join(work, "peak")
    start = time.perf_counter()
    status = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak] + command,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    seconds = time.perf_counter() - start
    if status != 0:
        sys.exit("failed: " + " ".join(command))
    with open(peak) as text:
        return seconds, int(text.read().split()[-1]) / 1024

def fresh_output():
    subprocess.run(["rm", "-rf", out], check=True)
    os.makedirs(out)
    os.sync()

print("%d rounds, medians, on %d cores (%s)\n" % (rounds, os.cpu_count(), os.uname().machine))
print("%-44s %-10s %9s %9s %15s" % ("extract", "tool", "seconds", "MiB", "vaultpeek/tool"))
for key, what, archive, peer, goal in archives:
    tools = commands(archive, peer == "python")
    times = {name: [] for name, _ in tools}
    memory = {name: 0.0 for name, _ in tools}
    for round in range(rounds):
        # Paired: every tool once a round, in an order that turns each round.
        for name, command in tools[round % len(tools):] + tools[:round % len(tools)]:
            fresh_output()
            seconds, peak = run(command)
            times[name].append(seconds)
            memory[name] = max(memory[name], peak)
    ours = statistics.median(times["vaultpeek"])
    size = "%s (%d MB)" % (os.path.basename(archive), os.path.getsize(archive) // 1000000)
    for name, _ in tools:
        median = statistics.median(times[name])
        ratio = "" if name == "vaultpeek" else "%.2fx" % (ours / median)
        print("%-44s %-10s %9.2f %9.0f %15s" % (size if name == "vaultpeek" else "", name, median, memory[name], ratio))
    if peer in times:
        ratio = ours / statistics.median(times[peer])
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
print("%-44s %-10s %9s %9s %15s" % ("convert to Targa", "tool", "seconds", "MiB", "vaultpeek/tool MiB"))
for kind in ("png", "jpg"):
    source = picture + "." + kind
    tools = [("vaultpeek", [cli, "convert", source, "-o", out, "--to", "tga"]),
             ("pillow", [sys.executable, "-c", PILLOW, source, os.path.join(out, "picture.tga")])]
    times = {name: [] for name, _ in tools}
    memory = {name: 0.0 for name, _ in tools}
    for round in range(rounds):
        for name, command in tools[round % 2:] + tools[:round % 2]:
            fresh_output()
            seconds, peak = run(command)
            times[name].append(seconds)
            memory[name] = max(memory[name], peak)
    for name, _ in tools:
        ratio = memory["vaultpeek"] / memory[name]
        print("%-44s %-10s %9.2f %9.0f %15s" % ("4096 x 4096 " + kind.upper() if name == "vaultpeek" else "", name,
                                                statistics.median(times[name]), memory[name],
                                                "" if name == "vaultpeek" else "%.2fx" % ratio))
    ratio = memory["vaultpeek"] / memory["pillow"]
    verdict = "met" if ratio <= 1 else "MISSED"
    print("%-44s peak memory at %.2fx Pillow's, goal 1x: %s" % ("", ratio, verdict))
subprocess.run(["rm", "-rf", out], check=True)
PYTHON
