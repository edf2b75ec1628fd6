"""Decrypts a Web Push message body ("aes128gcm", one record) as a browser would.

Usage: push_decrypt.py BODY_FILE PRIVATE_KEY AUTH  (the keys in base64url); prints the text.
An implementation of its own, so the tests do not check the server against itself.
"""
import base64
import sys

from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
from cryptography.hazmat.primitives.kdf.hkdf import HKDF


def unb64(text):
    return base64.urlsafe_b64decode(text + "=" * (-len(text) % 4))


def hkdf(salt, ikm, info, length):
    return HKDF(algorithm=hashes.SHA256(), length=length, salt=salt, info=info).derive(ikm)


def main():
    body = open(sys.argv[1], "rb").read()
    receiver = ec.derive_private_key(int.from_bytes(unb64(sys.argv[2]), "big"), ec.SECP256R1())
    auth = unb64(sys.argv[3])
    salt, record_size, id_length = body[:16], int.from_bytes(body[16:20], "big"), body[20]
    sender_point = body[21:21 + id_length]
    record = body[21 + id_length:]
    if len(record) > record_size:
        sys.exit("the record is longer than its size says")
    sender = ec.EllipticCurvePublicKey.from_encoded_point(ec.SECP256R1(), sender_point)
    receiver_point = receiver.public_key().public_bytes(
        serialization.Encoding.X962, serialization.PublicFormat.UncompressedPoint)
    shared = receiver.exchange(ec.ECDH(), sender)
    ikm = hkdf(auth, shared, b"WebPush: info\x00" + receiver_point + sender_point, 32)
    key = hkdf(salt, ikm, b"Content-Encoding: aes128gcm\x00", 16)
    nonce = hkdf(salt, ikm, b"Content-Encoding: nonce\x00", 12)
    plain = AESGCM(key).decrypt(nonce, record, None).rstrip(b"\x00")
    if not plain.endswith(b"\x02"):
        sys.exit("the one record is not marked as the last")
    sys.stdout.buffer.write(plain[:-1])


main()
