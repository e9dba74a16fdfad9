# Writes the seed corpora of the file-parsing fuzz targets from the shipped
# data (data/) and from fuzz_receive's seeds (the simulated ECU's replies;
# write those first with make_receive_seeds). Run from the project root:
#   python3 tests/fuzz/make_seeds.py
# Crash inputs found later are added by hand beside these and never removed.
import glob, os, struct

root = 'tests/fuzz/corpus'

def put(target, name, data):
    d = os.path.join(root, target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), 'wb') as f:
        f.write(data if isinstance(data, bytes) else data.encode('utf-8'))

def read(path):
    with open(path, 'rb') as f:
        return f.read()

# The ECU's replies, as fuzz_receive's seeds carry them: header, echo, reply.
def reply(seed):
    b = read(os.path.join(root, 'fuzz_receive', seed))[5:]
    frames = []
    while len(b) >= 4:
        n = b[0] & 0x7F
        frames.append(b[3:3 + n])
        b = b[n + 4:]
    return frames[-1]

# Map image from a shipped start map: its S2 words from 0xE0000 in records.
def image_from_srecords(path, records=4000):
    words = [0] * records
    for line in read(path).decode('latin-1').splitlines():
        if not line.startswith('S2'):
            continue
        raw = bytes.fromhex(line[2:])
        addr = (raw[1] << 16) | (raw[2] << 8) | raw[3]
        data = raw[4:-1]
        for i in range(0, len(data) - 1, 2):
            w = (addr + i - 0xE0000) // 2
            if 0 <= w < records:
                words[w] = (data[i] << 8) | data[i + 1]
    out = []
    for n, w in enumerate(words, start=1):
        v = w if 481 <= n <= 492 else struct.unpack('>h', struct.pack('>H', w))[0]
        out.append(('%06d' % v if v >= 0 else '-%05d' % -v) + '\r\n')
    return ''.join(out).encode('ascii')

start = 'data/START_MAPS/LPG/41260001/STANDARD/START.FFG'
image = image_from_srecords(start)
cut = image[:8 * 600]

# Database targets: an empty input is the sample as built; patches are
# (3 bytes offset little-endian, 1 byte value).
def patches(*pairs):
    return b''.join(struct.pack('<I', o)[:3] + bytes([v]) for o, v in pairs)
db_seeds = {
    'sample': b'',
    'page_size': patches((16, 0x00), (17, 0x03)),
    'header_counts': patches((28, 0xFF), (31, 0x7F), (56, 0x02)),
    'schema_page': patches((100, 0x0A), (103, 0x00), (108, 0xFF), (200, 0x00)),
    'second_page': patches((4096, 0x0D), (4099, 0x40), (4105, 0xFF)),
    'spread': patches(*[(i * 1237 % 40000, (i * 97) & 0xFF) for i in range(24)]),
    'not_a_database': b'SQLite format 3\x00' + b'\x10\x00' + b'\x00' * 60,
}
for t in ['fuzz_sensordb', 'fuzz_diagnostic_db', 'fuzz_eobd_db', 'fuzz_archive']:
    for k, v in db_seeds.items():
        put(t, k, v)

# The tuning pages' parameters and the diagnostic options: the map image.
for t, lead in [('fuzz_page_params', b''), ('fuzz_map_options', b'\x05')]:
    put(t, 'start_map', lead + image)
    put(t, 'start_map_cut', lead + cut)
    put(t, 'record_without_line_end', lead + image[:8 * 500] + b'000001')
    put(t, 'empty', lead)
put('fuzz_map_image', 'start_map_record_7', b'\x07\x00' + cut)
put('fuzz_map_image', 'record_4000', b'\xa0\x0f' + image)
put('fuzz_map_image', 'bad_record', b'\x02\x00' + b'000001\r\n00x002\r\n-32768\r\n')
put('fuzz_user_map', 'start_map', image)
put('fuzz_user_map', 'start_map_cut', cut)
put('fuzz_user_map', 'odd_length', image[:8 * 40 + 3])

# Map, software and loader files as shipped.
for p in glob.glob('data/SOFTWARE/*') + glob.glob('data/CARICATORE/*') + [start]:
    put('fuzz_download_files', os.path.basename(p), read(p))

# Settings files: the product list, a settings file, the link settings.
prodotti = read('data/PRODOTTI_QKD.INI')
put('fuzz_product_list', 'shipped', prodotti)
put('fuzz_product_list', 'qka_catalogue',
    '[RX427001]\r\nQKA01_STD=QKA01012001.HEX\r\nQKA01_1=QKA01014001.HEX\r\nQKA01_2=../QKA01015001.HEX\r\n'
    '[41260001]\r\nSTANDARD=QKS01012001.HEX\r\nVERSIONE_1=/etc/passwd\r\nVERSIONE_2=QKS01013001.HEX\r\n')
put('fuzz_profile', 'product_list', prodotti)
put('fuzz_profile', 'settings',
    '; settings\r\n[SERIALE]\r\nPORTA = "COM3"\r\nBAUDRATE=38400\r\n[IMPOSTAZIONI]\r\nLingua=ITALIANO\r\n'
    '[seriale]\r\nporta=COM4\r\n')
put('fuzz_profile', 'windows_1252', b'[IMPOSTAZIONI]\r\nNote=Citt\xe0 \x80\r\n')
keys = [('Code_adresse', '91'), ('Synchro', '55'), ('Tempo_Synchro', '250'), ('MotClef_1', 'E9'),
        ('Tempo_MotClef1', '60'), ('MotClef_2', '8F'), ('Tempo_MotClef2', '60'), ('Tempo_MotClef2Neg', '300'),
        ('Tempo_CodeAdresseNeg', '250'), ('Distanza_TP', '500'), ('Tempo_TP', '400'), ('Tipo_Agg', '1'),
        ('MsgSuccessivi', '0'), ('TempoAcqDati', '150')]
param5b = '[5_BAUD]\r\n' + ''.join('%s=%s\r\n' % kv for kv in keys)
put('fuzz_link_settings', 'defaults', b'\xff' + param5b.encode())
put('fuzz_link_settings', 'odd_values',
    b'\xc0' + '[5_BAUD]\r\nCode_adresse=1FF\r\nTempo_Synchro=-5\r\nMsgSuccessivi=1e999\r\nTempoAcqDati=abc\r\n'.encode()
    + b'[NXQ]\r\nNumero=3\r\nPorta_1=COM300\r\nPorta_2=COM2\r\n')

# Language and fault-text files: the head of each shipped one.
for p in glob.glob('data/*.LFG') + glob.glob('data/*.DFG'):
    put('fuzz_language', os.path.basename(p), read(p)[:3000])

# The kept drawing: as written, damaged header, key, pixels, cut.
put('fuzz_picture_cache', 'as_kept', b'')
put('fuzz_picture_cache', 'magic', b'\x00\x00\x00')
put('fuzz_picture_cache', 'width', b'\x08\x00\x20')
put('fuzz_picture_cache', 'key', b'\x1c\x00\x00\x30\x00\xff')
put('fuzz_picture_cache', 'pixels', b'\x00\x10\x55\x40\x11\xaa')
put('fuzz_picture_cache', 'cut_in_pixels', b'\x00\x12')
put('fuzz_picture_cache', 'cut_in_header', b'\x10\x00')

# Replies of the simulated ECU to the decoders.
put('fuzz_identification', 'identification', reply('identification'))
put('fuzz_identification', 'identification_C31MY07', reply('identification_C31MY07'))
put('fuzz_identification', 'extended', reply('extended_identification'))
put('fuzz_faults', 'fault_list', reply('fault_list'))
put('fuzz_faults', 'fault_list_scaled', b'\x59' + reply('fault_list')[1:])
put('fuzz_faults', 'context', b'\x57\x01\x23' + bytes([0x10, 0x20, 0, 0, 0x45, 0x3C, 0x50, 0x64, 0x07]))
for lid in ['A8', 'A9', 'A1', '37']:
    # no list entries, then the block
    put('fuzz_live', 'block_' + lid, b'\x00' + reply('block_%s_-1' % lid))
put('fuzz_live', 'list_and_block', b'\x03\x01\x00\x02\x00\x05\x00' + reply('block_A8_-1'))
for i, lid in enumerate(['DC', 'DE', 'DF', 'E0']):
    put('fuzz_obd', 'block_' + lid, bytes([i, 1 + i, 1]) + b'\x60' + reply('block_%s_-1' % lid)[1:])
put('fuzz_obd', 'write_ack', b'\x01\x05\x02\x7b\xde')
