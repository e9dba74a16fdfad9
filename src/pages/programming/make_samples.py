# Writes the sample programming data of data/ (maps, start maps, software,
# loader kernels, product list, brand logo): sample content made for trying
# the programming pages on the simulated ECU. Run: python3 make_samples.py
import os, struct
D = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'data')

def cks(payload):  # S-record checksum over count, address, data
    return (0xFF - (sum(payload) & 0xFF)) & 0xFF

def s2(addr, data):
    p = bytes([len(data) + 4]) + addr.to_bytes(3, 'big') + bytes(data)
    return 'S2' + p.hex().upper() + '%02X' % cks(p)

def s8(addr):
    p = bytes([4]) + addr.to_bytes(3, 'big')
    return 'S8' + p.hex().upper() + '%02X' % cks(p)

def s0(text):
    p = bytes([len(text) + 3, 0, 0]) + text.encode()
    return 'S0' + p.hex().upper() + '%02X' % cks(p)

def hexname(t):
    return t.encode().hex().upper()

def words(seed):
    # 4000 words of 0xE0000..0xE1F3F: a plain ramp, clearly not a real calibration
    return [((seed * 7 + n * 3) % 2000) + 100 for n in range(4000)]

def mapfile(ident, second, origin, seed, text):
    w = words(seed)
    b = bytearray()
    for v in w:
        b += v.to_bytes(2, 'big')
    b[0:4] = (1).to_bytes(2, 'big') + origin.to_bytes(2, 'big')
    name = ident.encode() + b'\0'
    b[4:16] = name
    if second:
        b[20:32] = second.encode() + b'\0'
    lines = [s0(text)]
    for a in range(0, len(b), 32):
        lines.append(s2(0xE0000 + a, b[a:a + 32]))
    lines.append('S804000000FB')
    return lines

def write(rel, lines):
    p = os.path.join(D, rel)
    os.makedirs(os.path.dirname(p), exist_ok=True)
    with open(p, 'w', newline='') as f:
        f.write('\r\n'.join(lines) + '\r\n')

def software(ident, seed):
    lines = [hexname(ident)]
    for k in range(16):
        a = 0xF0000 + 16 * k
        data = bytes(((seed + k * 16 + i) & 0xFF) for i in range(16))
        p = bytes([len(data) + 4]) + a.to_bytes(3, 'big') + data
        lines.append('00' + p.hex().upper() + '%02X' % cks(p))
    return lines

def kernel(ident, seed):
    lines = [hexname(ident)]
    for k in range(8):
        a = 0xE4000 + 16 * k
        lines.append(s2(a, bytes(((seed + k * 16 + i) & 0xFF) for i in range(16))))
    lines.append(s8(0xE4000))
    return lines

MAPS = 'VTR_MAPS/LPG/SAMPLE_BRAND/SAMPLE_MODEL/41260001'
write(MAPS + '/SAMPLE_QKS.FFG', mapfile('QKS01011001', None, 0x0002, 1, 'SAMPLE MAP'))
write('VTR_MAPS/CNG/SAMPLE_BRAND/SAMPLE_MODEL/41260001/SAMPLE_QKS_CNG.FFG',
      mapfile('QKS01011001', None, 0x0002, 2, 'SAMPLE MAP'))
write('START_MAPS/LPG/41260001/STANDARD/START.FFG', mapfile('QKS01012001', None, 0x0002, 4, 'SAMPLE START'))
write('START_MAPS/CNG/41260001/STANDARD/START.FFG', mapfile('QKS01012001', None, 0x0002, 5, 'SAMPLE START'))
write('START_MAPS/LPG/41260001/VERSIONE_1/START.FFG', mapfile('QKS01013001', None, 0x0002, 6, 'SAMPLE START'))
write('SOFTWARE/QKS01012001.HEX', software('QKS01012001', 0x10))
write('SOFTWARE/QKS01013001.HEX', software('QKS01013001', 0x20))
write('CARICATORE/KER-QKS0011.S19', kernel('KER-QKS0011', 0x30))
write('CARICATORE/KER-QKS0013.S19', kernel('KER-QKS0013', 0x40))
# the simulator's first model, a C31MY07
MY07 = 'VTR_MAPS/LPG/SAMPLE_BRAND/SAMPLE_MODEL/41207001'
write(MY07 + '/SAMPLE_MY07.F3K', mapfile('C3MY7011001', None, 0x0002, 7, 'SAMPLE MAP'))
write('START_MAPS/LPG/41207001/STANDARD/START.F3K', mapfile('C3MY7012001', None, 0x0002, 8, 'SAMPLE START'))
# the start map of its other software version, which the guided set-up offers too
write('START_MAPS/LPG/41207001/VERSIONE_1/START.F3K', mapfile('C3MY7013001', None, 0x0002, 11, 'SAMPLE START'))
write('SOFTWARE/C3MY7012001.HEX', software('C3MY7012001', 0x50))
write('SOFTWARE/C3MY7013001.HEX', software('C3MY7013001', 0x60))
write('CARICATORE/KERMY070013.S19', kernel('KERMY070013', 0x70))
# the two types whose guided set-up brings in the petrol-pressure sensor:
# the DJX (in the RVM edition) and the QKN
write('START_MAPS/LPG/41230001/STANDARD/START.FJX', mapfile('DJX07012001', None, 0x0002, 9, 'SAMPLE START'))
write('SOFTWARE/DJX07012001.HEX', software('DJX07012001', 0x80))
write('START_MAPS/LPG/41280001/STANDARD/START.FFG', mapfile('QKN01012001', None, 0x0002, 10, 'SAMPLE START'))
write('SOFTWARE/QKN01012001.HEX', software('QKN01012001', 0x90))
with open(os.path.join(D, 'PRODOTTI_QKD.INI'), 'w', newline='') as f:
    f.write('; Sample product list: the software files offered for each ECU code.\r\n'
            '; Sample content made for trying the program on the simulated ECU.\r\n'
            '[41260001]\r\nSTANDARD=QKS01012001.HEX\r\nVERSIONE_1=QKS01013001.HEX\r\n'
            '[41207001]\r\nSTANDARD=C3MY7012001.HEX\r\nVERSIONE_1=C3MY7013001.HEX\r\n'
            '[41230001]\r\nSTANDARD=DJX07012001.HEX\r\n'
            '[41280001]\r\nSTANDARD=QKN01012001.HEX\r\n')

def bmp(path, rgb):
    w = h = 16
    row = bytearray()
    rows = []
    for y in range(h):
        r = bytearray()
        for x in range(w):
            edge = x in (0, 15) or y in (0, 15)
            c = (255, 255, 255) if edge else rgb
            r += bytes((c[2], c[1], c[0]))
        rows.append(bytes(r))
    pix = b''.join(rows)
    hdr = b'BM' + struct.pack('<IHHI', 54 + len(pix), 0, 0, 54)
    dib = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(pix), 2835, 2835, 0, 0)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    open(path, 'wb').write(hdr + dib + pix)

bmp(os.path.join(D, 'MARK/SAMPLE_BRAND.BMP'), (200, 30, 30))
