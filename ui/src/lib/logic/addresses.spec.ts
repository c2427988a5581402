import { describe, expect, it } from 'vitest';
import { addressHoldsPassword, addressWithoutPassword, textHoldsPassword } from './addresses';

describe('a password in a server address', () => {
  it.each([
    ['https://user:secret@git.example.org', true, 'https://git.example.org'],
    ['HTTP://user:secret@git.example.org:8443/gitea/', true, 'HTTP://git.example.org:8443/gitea/'],
    ['https://:secret@git.example.org', true, 'https://git.example.org'],
    // What a URL parser reads as the password keeps the "@" it holds.
    ['https://user:p@ss@git.example.org', true, 'https://git.example.org'],
    ['user:secret@git.example.org', true, 'git.example.org'],
    ['  https://user:secret@host  ', true, '  https://host  '],
    ['https://user:secret@', true, 'https://'],
    // No password: left as typed.
    ['https://user@git.example.org', false, 'https://user@git.example.org'],
    ['https://user:@git.example.org', false, 'https://user:@git.example.org'],
    ['https://git.example.org:8443', false, 'https://git.example.org:8443'],
    ['https://git.example.org/team@x:y', false, 'https://git.example.org/team@x:y'],
    ['https://git.example.org?u=a:b@c', false, 'https://git.example.org?u=a:b@c'],
    ['git@git.example.org:team/app.git', false, 'git@git.example.org:team/app.git'],
    ['', false, ''],
  ])('%s', (address, holds, cleaned) => {
    expect(addressHoldsPassword(address)).toBe(holds);
    expect(addressWithoutPassword(address)).toBe(cleaned);
  });
});

describe('a password in a text made from addresses', () => {
  it.each([
    ['quarn.issues.v1:["gitea","gitea",null,"https://u:secret@gitea.lan"]', true],
    ['quarn.board.v1:["gitea","u:secret@gitea.lan"]:directory', true],
    [JSON.stringify(['gitea', 'https://u:se"c,r{e}t@gitea.lan']), true],
    ['[["github","github",null,"https://github.com"]]', false],
    [
      'quarn.issues.v1:["azure-devops:org","azure-devops","org","https://dev.azure.com/org"]',
      false,
    ],
    [
      'quarn.board.v1:["gitea","https://gitea.lan"]:filters:https://gitea.lan/team/-/projects/1',
      false,
    ],
    ['["gitea","gitea",null,"https://robot@gitea.lan"]', false],
    ['["azure-devops:org","azure-devops","org","robot@dev.azure.com"]', false],
  ])('%s', (text, holds) => {
    expect(textHoldsPassword(text)).toBe(holds);
  });
});
