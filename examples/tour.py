"""A short tour of the module that needs no network."""

import zorvlicences as z

print("zorvlicences", z.__version__, "at", z.__file__)

records = [{"name": "Éditeur 7", "size": 1536}, {"name": "Viewer", "size": 5 << 20}]
print("columnar JSON:", z.jsonresultsdumps(records))
for record in records:
    large = z.evaluate("size > 1024 * 1024", record)
    print(f"  {z.make_valid_package_name(record['name'])}: {z.kb(record['size'])}, large: {large}")

password = z.random_password(16)
print("decrypted:", z.decrypt_aes_pkcs7(z.encrypt_aes_pkcs7(b"a secret", password), password))
