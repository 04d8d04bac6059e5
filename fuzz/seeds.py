"""Seed inputs for the harnesses, taken from the test tables.

Each harness has a list of inputs in the form its LLVMFuzzerTestOneInput
takes; fuzz/run.py writes them out as the start of its corpus.
"""

# MCU behaviours of fuzz/kiv_run.cpp: 0 healthy, 1 silent.
HEALTHY, SILENT = 0, 1


def words(line, scenario):
    return bytes([scenario]) + b"\0".join(w.encode() for w in line.split(" "))


# Command lines of the end-to-end tests.
KIV_LINES = [
    "gauge", "gauge bogus", "GAUGE voltage", "bogus", "wifi", "internet", "wan", "lan", "normal",
    "write 0x58 2 0x02 0x01", "normal status",
    "gauge voltage", "gauge voltage extra words", "gauge percentage", "gauge current",
    "gauge temp", "gauge state", "gauge fw", "gauge temp_offset 1.5", "gauge temp_offset 12.7",
    "gauge temp_offset -12.8", "gauge temp_offset 13", "gauge temp_offset abc",
    "gauge temp_offset",
    "gauge host ready", "gauge host clear", "gauge host bogus", "gauge client",
    "gauge green_led on", "gauge red_led off", "gauge wm_led on", "gauge pm_led off",
    "gauge green_led blink", "gauge led resume", "gauge led", "gauge oled on", "gauge oled off",
    "gauge upgrade start", "gauge upgrade finished", "gauge upgrade",
    "charger", "charger status", "charger status extra", "charger anything", "fw",
    "gauge read 0x04 4", "gauge read 0x04 0", "gauge write 0x58 2 0x02 0x01",
    "normal read 0x58 2", "normal write 0x58 2 0x0102", "normal write 0x58 5 0x1234",
    "wifi user", "wifi user extra", "wifi ssid", "wifi usb_1", "wifi usb_2", "wifi mirro",
    "wifi sd", "wifi sd extra", "wifi sd two more", "wifi storage", "internet on", "internet off",
    "wan ip", "lan ip", "lan ip more words",
]

RAW_PREFIXES = ["gauge read", "gauge write", "normal read", "normal write"]


def raw_args(line, scenario):
    for i, prefix in enumerate(RAW_PREFIXES):
        if line.startswith(prefix + " "):
            rest = line[len(prefix) + 1:]
            return bytes([scenario << 2 | i]) + b"\0".join(w.encode() for w in rest.split(" "))
    raise ValueError(line)


RAW_LINES = [
    "gauge read 0x04 4", "gauge read 0x04 0", "gauge read 0x04 19", "gauge read 0x04 20",
    "gauge read 4 2", "gauge read 0x 1", "gauge write 0x58 2 0x02 0x01", "gauge write 0x50 1 0x01",
    "gauge write 0x58 19 " + " ".join(["0x01"] * 19), "gauge write 0x58 3 0x01",
    "normal read 0x58 2", "normal read 58 -1", "normal write 0x58 2 0x0102",
    "normal write 0x58 5 0x1234", "normal write 0x58 4 -0x80000000", "normal write 0x58 4 fffffffff",
]

WIFISITE = [
    b"1$abc$x\n", b"1$abc\n", b"$$1$$abc$$x\n", b"abc\n", b"1$a$x\n", b"1$ab$x\n", b"a$b$c$d$\n",
    b"$$$", b"$$$\n", b"1$abc\n2$de$f\n", b"a$b$c\nx$yz",
    b"caf\xc3\xa9\x00$\x00\xff\xfe\x80\x7f$\xa0\x00\xff\n",
    b"net$" + b"p" * 1017 + b"$q" + b"r$st$u\n5$ok\n",
]

BASE64 = [b"f", b"fo", b"foo", b"foob", b"fooba", b"foobar", bytes(range(256))]

TEMP_OFFSET = [b"12.7", b"-12.8", b"0.15", b"-1.27", b"12.65", b"0", b"12.71", b"-12.81", b"abc",
               b"nan", b"inf", b"-inf", b"", b"1e-40", b"0x1p3"]

ADDRESS = [b"192.168.1.1", b"10.0.0.138", b"0.0.0.0", b"300.40.7.105", b"-1.256.0.0", b"",
           b"10.0.0", b"10.0.0.", b"10", b"1..2.3", b"192.168.1.1 up", b"99999999999999999999.1.2.3"]

# Encrypted images: shorter than the counter block, the counter block alone,
# one chunk, a chunk and a byte, the counter blocks of the keystream tests.
DECODE = [b"\x01\x02\x03\x04\x05", bytes(7), bytes(8), bytes(8 + 2048),
          bytes(range(256)) * 8 + b"\x01" * 9, bytes.fromhex("feffff0000000000") + bytes(32),
          b"\xff" * 24]


def seeds(harness):
    if harness == "fuzz_kiv_words":
        return [words(l, s) for l in KIV_LINES for s in (HEALTHY, SILENT)]
    if harness == "fuzz_raw_args":
        return [raw_args(l, s) for l in RAW_LINES for s in (HEALTHY, SILENT)]
    return {
        "fuzz_wifisite": WIFISITE,
        "fuzz_base64": BASE64,
        "fuzz_temp_offset": TEMP_OFFSET,
        "fuzz_address": ADDRESS,
        "fuzz_decode": DECODE,
    }.get(harness, [])
