# Writes the seed corpus of fuzz_receive: one valid reply of every service the
# dispatcher handles, each after the echo of a request. Run from the project root.
import os
out='tests/fuzz/corpus/fuzz_receive'
def frame(data, a=0xF1, b=0x91):
    f=[0x80|len(data),a,b]+list(data)
    f.append(sum(f)&0xFF)
    return bytes(f)
def put(r,pos,text,width):
    for i in range(width):
        r[pos-1+i]=ord(text[i]) if i<len(text) else 0x20
def put16(r,pos,v): r[pos-1]=(v>>8)&0xFF; r[pos]=v&0xFF
def put32(r,pos,v): put16(r,pos,v>>16); put16(r,pos+2,v&0xFFFF)
def ident():
    r=[0]*100; r[0]=0x5A; r[1]=0x80
    put(r,3,"41260001",8); put(r,11,"",2); put(r,15,"LDR00000012",11); put(r,27,"QKS01012001",11)
    put16(r,38,1); put16(r,46,2); put(r,51,"VTRSTD3.06",10)
    r[60:64]=[0x07,0xEA,0x03,0x0F]
    put(r,65,"SN000000001 ",12); put(r,77,"A001",4)
    r[80:84]=[0x07,0xEA,0x04,0x01]; put(r,85,"AB",2); r[86]=0x0A; r[87]=0x1F
    put32(r,89,1500); put32(r,93,60); put16(r,97,3); put16(r,99,4)
    return r
def ext():
    r=[0x20]*34; r[0]=0x5A; r[1]=0x81
    put(r,3,"TLD00000007",11); put(r,14,"B0001",5); put(r,19,"QKAT1012001",11); put(r,30,"B0002",5)
    return r
seeds={}
# name: (request code, page code, flags, data parts); flags: bits 0-1 link phase + 1,
# 2 identification awaited, 3 link active, 4 may send
seeds['tester_present_identification_due']=(1,0,0x04|0x10|0x02,[[0x7E,0x03]])
seeds['tester_present_polling']=(0xFF,0,0x08|0x10|0x02,[[0x7E,0x00]])
seeds['start_communication']=(0xFF,0,0x02,[[0xC1,0xEF,0x8F]])
seeds['stop_communication']=(0xFF,0,0x02,[[0xC2]])
seeds['session_started']=(1,0,0x02|0x08,[[0x50,0x86]])
seeds['identification']=(1,0,0x02,[ident()])
seeds['identification_5_baud']=(1,0,0x01,[ident()])
seeds['identification_64_bytes']=(1,0,0x02,[ident()[:64]])
seeds['identification_then_extended']=(1,0,0x02,[ident(),ext()])
seeds['extended_identification']=(1,0,0x02,[ext()])
seeds['negative_pending']=(1,0,0x08|0x10|0x02,[[0x7F,0x21,0x78]])
seeds['negative_rejected_write']=(1,0,0x08|0x10|0x02,[[0x7F,0x3B,0x22]])
seeds['negative_security']=(1,0,0x08|0x10|0x02,[[0x7F,0x27,0x35]])
seeds['negative_routine']=(1,0,0x08|0x10|0x02,[[0x7F,0x31,0x12]])
seeds['ecu_reset']=(1,0,0x08|0x10|0x02,[[0x51,0x01]])
seeds['security_seed']=(1,0,0x08|0x10|0x02,[[0x67,0x01,0x12,0x34,0x56,0x78]])
seeds['security_key_accepted']=(1,0,0x08|0x10|0x02,[[0x67,0x02,0x34]])
for lid,n in [(0xA7,24),(0xCE,8),(0xA5,30),(0xB4,40),(0xC5,40),(0xC6,30),(0xC8,30),(0xCC,20),(0xC0,4),(0xCD,4),
              (0xD0,20),(0xC9,20),(0xD1,20),(0xD2,20),(0xD7,20),(0xD8,20),(0xDB,20),(0xC3,20),(0xD3,20),(0xB6,20),
              (0xD9,20),(0xDA,20),(0xB5,34),(0xB8,20),(0xB9,20),(0xBA,20),(0xF0,66)]:
    seeds['block_%02X'%lid]=(1,0,0x08|0x10|0x02,[[0x61,lid]+[(i*37+lid)&0xFF for i in range(n)]])
for lid in [0xCC,0xD0,0xD3,0xDB,0x99,0xB7,0xCE,0xE0,0xDE]:
    seeds['ack_%02X'%lid]=(1,0,0x08|0x10|0x02,[[0x7B,lid]])
for name,(code,page,flags,parts) in seeds.items():
    b=bytes([code,page,flags])
    for p in parts:
        b+=frame([0x3E],0x91,0xF1)+frame(p)  # the line echoes the tester's request first
    open(os.path.join(out,name),'wb').write(b)
print(len(seeds), 'seeds')
