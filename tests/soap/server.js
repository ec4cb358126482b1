'use strict';
// Stand-in for the ExVanto document service, used by test_soap.
//   node server.js PORT [NAMESPACE]
// PORT 0 takes a free port; "LISTENING <port>" is printed once requests are served.
// Answers are fixed functions of the request so the C++ test can check round trips,
// and every request is checked strictly (envelope, namespace, parameter order, action):
// a malformed one gets a SOAP Fault naming what was wrong.
const crypto = require('crypto');
const fs = require('fs');
const http = require('http');
const path = require('path');
const sax = require('sax');
const soap = require('soap');

const SOAP12 = 'http://www.w3.org/2003/05/soap-envelope';
const port = Number(process.argv[2] || 0);
const ns = process.argv[3] || 'http://tempuri.org/';

const PARAMS = {
  Str2SHA256: ['sValue'],
  sistemDisiEvrakKayit: ['_Dosya', '_DosyaAdi', '_Barkod', '_konuId', '_konu', '_ilgi', '_gelenEvrakNo',
    '_gelenEvrakTarihi', '_neredenGeldi', '_nereyeGidiyor', '_aciklama', '_ekler', '_kayitErisimNo',
    '_gelisSekliId', '_evrakTuruId', '_subeId', '_username', '_userpassword', '_kelimeler', '_evrakTipi',
    '_SeriGonderi', '_toUsrNm', 'obj1x'],
  getFullUsrnm: ['_username', 'obj1x'],
  checkLogin: ['_username', '_userpassword', 'obj1x'],
  getKonular: ['_Compress', '_ArsivKonu', 'obj1x'],
  getSubeler: ['isCompress', 'obj1x'],
  getBarcodeSettings: ['p1'],
  generateBarcode: ['p1', 'p2', 'p3'],
};

const USERS = {
  'ayşe': { password: 'Gizli*Şifre 1', fullName: 'Ayşe Yılmaz' },
  'mehmet': { password: 'm3hm3t!', fullName: 'Mehmet Öztürk' },
};

function fault(text, code = 'soap:Sender', statusCode = 400) {
  return { Fault: { Code: { Value: code }, Reason: { Text: text }, statusCode } };
}

function sha256(data) {
  return crypto.createHash('sha256').update(data).digest('hex');
}

function str(v) {
  return typeof v === 'string' ? v : v === undefined || v === null ? '' : String(v);
}

function loggedIn(user, password) {
  const u = USERS[str(user)];
  return !!u && u.password === str(password);
}

// The action travels as a parameter of the content type in SOAP 1.2.
function checkContentType(contentType, op) {
  const parts = str(contentType).split(';').map((p) => p.trim());
  if (parts[0].toLowerCase() !== 'application/soap+xml') {
    throw fault(`içerik türü application/soap+xml değil: ${parts[0]}`);
  }
  const params = {};
  for (const p of parts.slice(1)) {
    const eq = p.indexOf('=');
    if (eq < 0) continue;
    let value = p.slice(eq + 1).trim();
    if (value.startsWith('"') && value.endsWith('"')) value = value.slice(1, -1);
    params[p.slice(0, eq).trim().toLowerCase()] = value;
  }
  if (str(params.charset).toLowerCase() !== 'utf-8') {
    throw fault(`karakter kümesi utf-8 değil: ${str(params.charset)}`);
  }
  if (params.action !== ns + op) {
    throw fault(`beklenmeyen action: ${str(params.action)} (beklenen ${ns + op})`);
  }
}

function checkRequest(xml, contentType) {
  const parser = sax.parser(true, { xmlns: true });
  const stack = [];
  let wrapper = null;
  const children = [];
  let problem = null;
  parser.onopentag = (node) => {
    const depth = stack.length;
    const name = `{${node.uri}}${node.local}`;
    stack.push(name);
    if (problem) return;
    if (depth === 0 && name !== `{${SOAP12}}Envelope`) problem = `SOAP 1.2 zarfı değil: ${name}`;
    else if (depth === 1 && node.uri !== SOAP12) problem = `zarfta beklenmeyen öğe: ${name}`;
    else if (depth === 2 && stack[1] === `{${SOAP12}}Body`) {
      if (wrapper) problem = `gövdede birden çok öğe: ${name}`;
      wrapper = node;
    } else if (depth === 3 && stack[1] === `{${SOAP12}}Body`) children.push(node);
    else if (depth >= 4 && stack[1] === `{${SOAP12}}Body`) problem = `parametre içinde öğe: ${name}`;
  };
  parser.onclosetag = () => stack.pop();
  try {
    parser.write(xml).close();
  } catch (e) {
    throw fault(`XML okunamadı: ${e.message.split('\n')[0]}`);
  }
  if (problem) throw fault(problem);
  if (!wrapper) throw fault('gövde boş');
  if (wrapper.uri !== ns) throw fault(`beklenmeyen ad alanı: ${wrapper.uri} (beklenen ${ns})`);
  const expected = PARAMS[wrapper.local];
  if (!expected) throw fault(`bilinmeyen işlem: ${wrapper.local}`);
  const got = children.map((c) => (c.uri === ns ? c.local : `{${c.uri}}${c.local}`));
  if (got.join(',') !== expected.join(',')) {
    throw fault(`${wrapper.local} parametreleri: ${got.join(',')} (beklenen ${expected.join(',')})`);
  }
  checkContentType(contentType, wrapper.local);
}

// barcodeMargin members in wire order; int members carry p1 * 100 + their position.
const MARGIN = [
  ['_top_margin', 'int'], ['_left_margin', 'int'], ['_height', 'int'], ['_width', 'int'],
  ['_bar_top', 'int'], ['_bar_left', 'int'], ['_bar_height', 'int'], ['_bar_width', 'int'],
  ['_bar_column_space', 'int'], ['_bar_row_space', 'int'], ['_showBarText', 'bool'],
  ['_BarText_FontName', 'string'], ['_BarText_FontSize', 'int'], ['_BarText_Position', 'int'],
  ['_BarText_Bold', 'bool'], ['_showExtraText', 'bool'], ['_ExtraText', 'string'],
  ['_ExtraText_left', 'int'], ['_ExtraText_top', 'int'], ['_ExtraText_height', 'int'],
  ['_ExtraText_width', 'int'], ['_ExtraText_FontName', 'string'], ['_ExtraText_FontSize', 'int'],
  ['prmt_sistemtarihi', 'string'], ['prmt_sistemsaati', 'string'], ['prmt_evraktarihi', 'string'],
  ['prmt_evraksaati', 'string'], ['prmt_evraknumarasi', 'string'], ['prmt_evrakbirimno', 'string'],
];

// p1 0: no optional member; 1: all of them; 2: an empty one and one other.
const MARGIN_TEXTS = {
  1: {
    _BarText_FontName: 'Arial Türkçe', _ExtraText: 'Şişli Şubesi – İç Yazışma', _ExtraText_FontName: 'DejaVu Sans',
    prmt_sistemtarihi: '13.12.2026', prmt_sistemsaati: '09:05', prmt_evraktarihi: '01.02.2026',
    prmt_evraksaati: '17:45', prmt_evraknumarasi: 'E-2026/ÇĞ-7', prmt_evrakbirimno: 'Birim Ö1',
  },
  2: { _ExtraText: '', prmt_evraknumarasi: 'E-2' },
};

function barcodeSettings(p1) {
  const texts = MARGIN_TEXTS[p1] || {};
  const result = {};
  MARGIN.forEach(([name, type], index) => {
    if (type === 'int') result[name] = p1 * 100 + index;
    else if (type === 'bool') result[name] = name === '_showBarText' ? p1 % 2 === 1 : name === '_BarText_Bold' ? p1 % 2 === 0 : true;
    else if (name in texts) result[name] = texts[name];
  });
  return result;
}

function returnTypeFor(a, bytes) {
  if (bytes.length === 0) return '_Ex_Warning';
  if (a._evrakTipi === 0) return '_Ex_None';
  if (a._SeriGonderi === true) return '_Ex_Info';
  return '_Ex_NoProblem';
}

const service = {
  Str2SHA256(a) {
    return { Str2SHA256Result: sha256(Buffer.from(str(a.sValue), 'utf8')) };
  },
  sistemDisiEvrakKayit(a) {
    if (!loggedIn(a._username, a._userpassword)) {
      return { sistemDisiEvrakKayitResult: { returnCode: -1, returnText: 'Kullanıcı adı veya şifre hatalı', returnType: '_Ex_Error' } };
    }
    const bytes = Buffer.from(str(a._Dosya), 'base64');
    const echo = {
      DosyaUzunlugu: bytes.length, DosyaSha256: sha256(bytes), DosyaAdi: str(a._DosyaAdi), Barkod: str(a._Barkod),
      konuId: a._konuId, konu: str(a._konu), ilgi: str(a._ilgi), gelenEvrakNo: str(a._gelenEvrakNo),
      gelenEvrakTarihi: a._gelenEvrakTarihi.toISOString(), neredenGeldi: str(a._neredenGeldi),
      nereyeGidiyor: str(a._nereyeGidiyor), aciklama: str(a._aciklama), ekler: str(a._ekler),
      kayitErisimNo: str(a._kayitErisimNo), gelisSekliId: a._gelisSekliId, evrakTuruId: a._evrakTuruId,
      subeId: a._subeId, username: str(a._username), kelimeler: str(a._kelimeler), evrakTipi: a._evrakTipi,
      SeriGonderi: a._SeriGonderi, toUsrNm: str(a._toUsrNm), obj1x: str(a.obj1x),
    };
    return {
      sistemDisiEvrakKayitResult: {
        returnCode: bytes.length,
        returnText: `${bytes.length} ${str(a._DosyaAdi)} ${str(a._Barkod)}`,
        returnVariable1: JSON.stringify(echo),
        returnType: returnTypeFor(a, bytes),
      },
    };
  },
  getFullUsrnm(a) {
    const u = USERS[str(a._username)];
    return u ? { getFullUsrnmResult: u.fullName } : {};
  },
  checkLogin(a) {
    if (str(a._username) === 'kilitli') {
      // Some servers quote the request in their faults; the client must not pass the password on.
      throw fault(`'${str(a._username)}' kilitli, '${str(a._userpassword)}' şifresi reddedildi`, 'soap:Receiver', 500);
    }
    return { checkLoginResult: loggedIn(a._username, a._userpassword) ? 1 : 0 };
  },
  getKonular(a) {
    return { getKonularResult: `Compress=${a._Compress};ArsivKonu=${a._ArsivKonu};obj1x=${str(a.obj1x)}\n1;Gelen Evrak\n2;Giden Evrak` };
  },
  getSubeler(a) {
    return { getSubelerResult: `isCompress=${a.isCompress};obj1x=${str(a.obj1x)}\n1;Merkez Şube\n2;İzmir Şube` };
  },
  getBarcodeSettings(a) {
    if (a.p1 < 0) throw fault(`Barkod ayarı bulunamadı: ${a.p1}`);
    return { getBarcodeSettingsResult: barcodeSettings(a.p1) };
  },
  generateBarcode(a) {
    if (a.p1 < 0) throw fault(`Geçersiz başlangıç numarası: ${a.p1}`);
    if (a.p3 < 0 || a.p3 > 10000) throw fault(`Geçersiz adet: ${a.p3}`);
    const list = [];
    for (let i = 0; i < a.p3; ++i) list.push(`${str(a.p2)}${String(a.p1 + i).padStart(6, '0')}`);
    return { generateBarcodeResult: { string: list } };
  },
};

const wsdl = fs.readFileSync(path.join(__dirname, 'service.wsdl'), 'utf8').split('http://tempuri.org/').join(ns);
const httpServer = http.createServer((req, res) => {
  res.statusCode = 404;
  res.end();
});
httpServer.listen(port, '127.0.0.1', () => {
  const soapServer = soap.listen(httpServer, {
    path: '/ExVantoWebService.asmx',
    services: { ExVantoWebService: { ExVantoWebServiceSoap12: service } },
    xml: wsdl,
    forceSoap12Headers: true,
    callback: (err) => {
      if (err) {
        console.error(err);
        process.exit(1);
      }
      // Texts must come through unchanged, spaces included.
      soapServer.wsdl.options.preserveWhitespace = true;
      console.log(`LISTENING ${httpServer.address().port}`);
    },
  });
  // The raw request is only seen here, before the library parses it; a throw becomes a Fault.
  soapServer.log = (type, data, req) => {
    if (type === 'received') checkRequest(data, req.headers['content-type']);
  };
});

// The test kills the server; a lost parent closes stdin, so stop then as well.
process.stdin.on('end', () => process.exit(0));
process.stdin.resume();
