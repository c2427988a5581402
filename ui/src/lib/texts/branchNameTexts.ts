// Why a branch name is refused, said at the field that holds it.
import { textTable } from './table';

export const branchNameText = textTable({
  space: {
    en: 'A branch name cannot contain spaces. Use “-” instead.',
    de: 'Ein Branch-Name darf keine Leerzeichen enthalten. Verwende stattdessen „-“.',
  },
  control: {
    en: 'A branch name cannot contain control characters.',
    de: 'Ein Branch-Name darf keine Steuerzeichen enthalten.',
  },
  contains: {
    en: 'A branch name cannot contain “{text}”.',
    de: 'Ein Branch-Name darf „{text}“ nicht enthalten.',
  },
  startsWith: {
    en: 'A branch name cannot start with “{text}”.',
    de: 'Ein Branch-Name darf nicht mit „{text}“ beginnen.',
  },
  endsWith: {
    en: 'A branch name cannot end with “{text}”.',
    de: 'Ein Branch-Name darf nicht auf „{text}“ enden.',
  },
  partStartsWithDot: {
    en: 'No part of a branch name between slashes can start with “.”.',
    de: 'Kein Teil eines Branch-Namens zwischen Schrägstrichen darf mit „.“ beginnen.',
  },
  partEndsWithLock: {
    en: 'No part of a branch name between slashes can end with “.lock”.',
    de: 'Kein Teil eines Branch-Namens zwischen Schrägstrichen darf auf „.lock“ enden.',
  },
  reserved: {
    en: '“{text}” is not a valid branch name.',
    de: '„{text}“ ist kein gültiger Branch-Name.',
  },
});
